#!/usr/bin/env bash
# The Python package under Spark, installed as its users install it:
# tests/python/test_spark_example.py runs examples/spark_universe.py in a
# local Spark session (local[2]) and compares every value with the
# single-series calls, bit for bit.
# - Java: the machine's (Debian's openjdk-17-jre-headless is installed when
#   there is no java);
# - a venv build/venvs/spark of python/requirements/spark.txt (PySpark,
#   pandas, pyarrow, numpy; pinned with hashes, fetched once into the
#   wheelhouse build/wheelhouse and installed from there: the hashes admit
#   the pinned wheels and, as PySpark comes only so, PySpark's sdist, built
#   into a wheel offline with the pinned setuptools and wheel), made again only
#   when the pins change;
# - the Linux wheel that 27-wheels.sh built into build/packages/, installed
#   into that venv; the test runs with the venv's python and nothing on
#   PYTHONPATH, so the driver and Spark's Python workers (PYSPARK_PYTHON)
#   both use the wheel's package and library.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/apt.sh  # apt_update, apt_install: waiting for another apt run

if ! command -v java >/dev/null 2>&1; then
    apt_update -qq
    apt_install -qq --no-install-recommends openjdk-17-jre-headless >/dev/null
fi
if ! /usr/bin/python3 -c "import ensurepip" >/dev/null 2>&1; then
    apt_update -qq
    apt_install -qq --no-install-recommends python3-venv >/dev/null
fi

shopt -s nullglob
wheels=(build/packages/vossfilters-*-py3-none-manylinux2014_x86_64.whl)
if ((${#wheels[@]} != 1)); then
    echo "build/packages/ holds ${#wheels[@]} Linux wheels, not one: run .ci/steps/27-wheels.sh first" >&2
    exit 1
fi

started=${SECONDS}
requirements=python/requirements/spark.txt
venv=build/venvs/spark
if [[ ! -x ${venv}/bin/pyspark ]] || ! cmp -s "${requirements}" "${venv}/requirements.txt"; then
    rm -rf "${venv}"
    /usr/bin/python3 -m venv "${venv}"
    download=("${venv}/bin/python" -m pip download -q --disable-pip-version-check --no-cache-dir --require-hashes
              -d build/wheelhouse -r "${requirements}")
    "${download[@]}" --no-index --find-links build/wheelhouse >/dev/null 2>&1 || "${download[@]}"
    # PySpark's sdist becomes a wheel of some 450 MB: built under build/ (not a
    # /tmp that may be small), with its log kept. A failed install prints the
    # log's end and the space left, and is tried once more from a fresh venv.
    scratch=build/tmp-spark
    for attempt in 1 2; do
        rm -rf "${scratch}"
        mkdir -p "${scratch}"
        if TMPDIR="${PWD}/${scratch}" "${venv}/bin/python" -m pip install --disable-pip-version-check \
            --no-cache-dir --no-index --find-links build/wheelhouse --require-hashes --use-pep517 \
            -r "${requirements}" >build/spark-install.log 2>&1; then
            break
        fi
        { grep -v -E '^ *(copying|creating|adding) ' build/spark-install.log || true; } | tail -n 40 >&2
        df -h . /tmp >&2
        free -m >&2
        echo "the Spark venv's install failed (attempt ${attempt}): build/spark-install.log" >&2
        if ((attempt == 2)); then
            exit 1
        fi
        rm -rf "${venv}"
        /usr/bin/python3 -m venv "${venv}"
    done
    rm -rf "${scratch}"
    cp "${requirements}" "${venv}/requirements.txt"
fi
"${venv}/bin/python" -m pip install -q --disable-pip-version-check --no-deps --no-index --force-reinstall "${wheels[0]}"
echo "-- the Spark venv in $((SECONDS - started)) s ($("${venv}/bin/python" -c \
    'import pyspark, pandas, pyarrow, numpy; print("PySpark", pyspark.__version__, "pandas", pandas.__version__,
    "pyarrow", pyarrow.__version__, "numpy", numpy.__version__)'), $(java -version 2>&1 | head -n 1))"

started=${SECONDS}
cd tests/python
env -u PYTHONPATH -u VOSSFILTERS_LIBRARY PYTHONDONTWRITEBYTECODE=1 VOSSFILTERS_REQUIRE_SPARK=1 \
    "../../${venv}/bin/python" -m unittest -v test_spark_example
echo "-- the Spark example's test in $((SECONDS - started)) s"

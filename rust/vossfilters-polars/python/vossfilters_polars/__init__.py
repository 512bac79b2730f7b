"""The polars plugin of vossfilters: the library that polars loads for the
expressions of ``vossfilters.polars`` (``voss``, ``wide_band_pass``, under
``.over``, in ``group_by().agg`` and with ``by=``). Nothing here is called
by hand: ``vossfilters.polars`` finds the plugin through this package."""
from __future__ import annotations

from pathlib import Path

__version__ = "1.1.0"

#: The folder that holds the plugin library, as polars'
#: ``register_plugin_function(plugin_path=...)`` takes it.
PLUGIN_PATH = Path(__file__).parent

#: The oldest polars whose plugin interface this plugin works with (tested),
#: and the newest it was tested with.
OLDEST_POLARS = (1, 0, 0)
NEWEST_TESTED_POLARS = (2, 2, 0)

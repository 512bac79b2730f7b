//! The hand-written declarations of src/lib.rs against the C headers: every
//! function of both headers declared once, with the same parameters (names
//! and types, in order) and return type; the function pointer types, the
//! `#define` constants and the call record likewise. A function added to a
//! header and not here, a parameter swapped or of another width, fails here.
//! Also: build.rs compiles exactly the C++ files that src/CMakeLists.txt
//! builds into the two libraries, and the crate's version is the header's.

use std::collections::BTreeMap;
use std::fs;
use std::path::PathBuf;

/// A folder of the library's C++ tree: cpp/ in this crate (links in the
/// repository, files in the package), else the repository's own.
fn library_path(relative: &str) -> PathBuf {
    let manifest = PathBuf::from(env!("CARGO_MANIFEST_DIR"));
    let packaged = manifest.join("cpp").join(relative);
    if packaged.exists() {
        packaged
    } else {
        manifest.join("..").join("..").join(relative)
    }
}

fn read(path: PathBuf) -> String {
    fs::read_to_string(&path).unwrap_or_else(|e| panic!("{}: {}", path.display(), e))
}

/// The text without C comments.
fn strip_c_comments(text: &str) -> String {
    let mut out = String::new();
    let mut rest = text;
    loop {
        let block = rest.find("/*");
        let line = rest.find("//");
        match (block, line) {
            (Some(b), l) if l.map_or(true, |l| b < l) => {
                out.push_str(&rest[..b]);
                let end = rest[b..].find("*/").expect("unterminated comment") + b + 2;
                out.push(' ');
                rest = &rest[end..];
            }
            (_, Some(l)) => {
                out.push_str(&rest[..l]);
                rest = rest[l..].find('\n').map_or("", |e| &rest[l + e..]);
            }
            _ => {
                out.push_str(rest);
                return out;
            }
        }
    }
}

/// Rust lines without `//` comments (doc comments included).
fn strip_rust_comments(text: &str) -> String {
    text.lines().map(|line| line.find("//").map_or(line, |at| &line[..at])).collect::<Vec<_>>().join("\n")
}

/// The lines that are not preprocessor lines.
fn without_preprocessor(text: &str) -> String {
    text.lines().filter(|l| !l.trim_start().starts_with('#')).collect::<Vec<_>>().join("\n")
}

fn squash(text: &str) -> String {
    text.split_whitespace().collect::<Vec<_>>().join(" ")
}

/// A C type in Rust's spelling: `const float *` is `*const f32`,
/// `VossFiltersStream *const *` is `*const *mut VossFiltersStream`.
fn rust_type(c: &str) -> String {
    let spaced = c.replace('*', " * ");
    let words: Vec<&str> = spaced.split_whitespace().collect();
    let first_star = words.iter().position(|w| *w == "*").unwrap_or(words.len());
    let base_words: Vec<&str> = words[..first_star].to_vec();
    let mut pointee_const = base_words.contains(&"const");
    let base: Vec<&str> = base_words.into_iter().filter(|w| *w != "const").collect();
    assert_eq!(base.len(), 1, "type {:?}", c);
    let pointers = first_star < words.len();
    let mut out = match base[0] {
        "float" => "f32",
        "int32_t" => "i32",
        "int64_t" => "i64",
        "size_t" => "usize",
        "ptrdiff_t" => "isize",
        "char" => "c_char",
        "void" if pointers => "c_void",
        "void" => "",
        other => other,
    }
    .to_string();
    let mut i = first_star;
    while i < words.len() {
        assert_eq!(words[i], "*", "type {:?}", c);
        out = format!("{} {}", if pointee_const { "*const" } else { "*mut" }, out);
        pointee_const = words.get(i + 1) == Some(&"const");
        i += if pointee_const { 2 } else { 1 };
    }
    out
}

/// `type name, type name` of C into (name, Rust type) pairs.
fn c_parameters(list: &str) -> Vec<(String, String)> {
    list.split(',')
        .map(|p| {
            let p = p.trim();
            let name_start = p.rfind(|c: char| !(c.is_alphanumeric() || c == '_')).map_or(0, |i| i + 1);
            (p[name_start..].to_string(), rust_type(&p[..name_start]))
        })
        .collect()
}

/// `name: type, name: type` of Rust into pairs.
fn rust_parameters(list: &str) -> Vec<(String, String)> {
    list.split(',')
        .map(str::trim)
        .filter(|p| !p.is_empty())
        .map(|p| {
            let (name, ty) = p.split_once(':').unwrap_or_else(|| panic!("parameter {:?}", p));
            (name.trim().to_string(), squash(ty))
        })
        .collect()
}

/// A function or pointer type: its parameters and its return type ("" for
/// none).
#[derive(Debug, PartialEq)]
struct Signature {
    parameters: Vec<(String, String)>,
    returns: String,
}

/// Text from an opening "(" (at `open`) to its ")", and what follows.
fn parenthesised(text: &str, open: usize) -> (&str, &str) {
    assert_eq!(&text[open..open + 1], "(");
    let mut depth = 0;
    for (i, c) in text[open..].char_indices() {
        match c {
            '(' => depth += 1,
            ')' => {
                depth -= 1;
                if depth == 0 {
                    return (&text[open + 1..open + i], &text[open + i + 1..]);
                }
            }
            _ => {}
        }
    }
    panic!("unbalanced parentheses");
}

/// The functions a header declares: `API return-type CALL Name(...)`.
fn header_functions(text: &str, api: &str, call: &str) -> BTreeMap<String, Signature> {
    let text = without_preprocessor(&strip_c_comments(text));
    let mut found = BTreeMap::new();
    let mut rest = text.as_str();
    let marker = format!("{} ", api);
    while let Some(at) = rest.find(&marker) {
        let after = &rest[at + marker.len()..];
        let call_at = after.find(call).expect("calling convention after the export macro");
        let returns = rust_type(&after[..call_at]);
        let after_call = &after[call_at + call.len()..];
        let open = after_call.find('(').expect("parameters");
        let name = after_call[..open].trim().to_string();
        let (list, tail) = parenthesised(after_call, open);
        assert!(found.insert(name.clone(), Signature { parameters: c_parameters(list), returns }).is_none());
        rest = tail;
    }
    found
}

/// The header's pointer types: `typedef R(CALL *Name)(...)`.
fn header_pointer_types(text: &str, call: &str) -> BTreeMap<String, Signature> {
    let text = strip_c_comments(text);
    let mut found = BTreeMap::new();
    for piece in text.split("typedef ").skip(1) {
        let marker = format!("({} *", call);
        let at = match piece.find(&marker) {
            Some(at) => at,
            None => continue,
        };
        let returns = rust_type(&piece[..at]);
        let after = &piece[at + marker.len()..];
        let close = after.find(')').unwrap();
        let name = after[..close].trim().to_string();
        let open = close + 1 + after[close + 1..].find('(').unwrap();
        let (list, _) = parenthesised(after, open);
        found.insert(name, Signature { parameters: c_parameters(list), returns });
    }
    found
}

/// `#define NAME value` of integers and strings.
fn header_constants(text: &str) -> BTreeMap<String, String> {
    let text = strip_c_comments(text);
    let mut found = BTreeMap::new();
    for line in text.lines() {
        let words: Vec<&str> = line.split_whitespace().collect();
        if words.len() == 3 && words[0] == "#define" {
            let value = words[2];
            if value.parse::<i64>().is_ok() || value.starts_with('"') {
                found.insert(words[1].to_string(), value.to_string());
            }
        }
    }
    found
}

/// The functions of the Rust `extern "C"` blocks.
fn rust_functions(text: &str) -> BTreeMap<String, Signature> {
    let text = strip_rust_comments(text);
    let mut found = BTreeMap::new();
    for block in text.split("extern \"C\" {").skip(1) {
        let block = &block[..block.find("\n}").expect("end of the extern block")];
        let mut rest = block;
        while let Some(at) = rest.find("pub fn ") {
            let after = &rest[at + 7..];
            let open = after.find('(').unwrap();
            let name = after[..open].trim().to_string();
            let (list, tail) = parenthesised(after, open);
            let end = tail.find(';').unwrap();
            let returns = squash(tail[..end].trim().trim_start_matches("->"));
            assert!(found.insert(name.clone(), Signature { parameters: rust_parameters(list), returns }).is_none());
            rest = &tail[end..];
        }
    }
    found
}

/// `pub type Name = Option<unsafe extern "C" fn(...) -> R>;`
fn rust_pointer_types(text: &str) -> BTreeMap<String, Signature> {
    let text = strip_rust_comments(text);
    let mut found = BTreeMap::new();
    for piece in text.split("pub type ").skip(1) {
        let piece = &piece[..piece.find(';').unwrap()];
        let fn_at = match piece.find("extern \"C\" fn") {
            Some(at) => at,
            None => continue,
        };
        let name = piece[..piece.find('=').unwrap()].trim().to_string();
        let after = &piece[fn_at + 13..];
        let (list, tail) = parenthesised(after, after.find('(').unwrap());
        let returns = tail.trim().trim_end_matches('>').trim().trim_end_matches(',').trim();
        let returns = squash(returns.trim_start_matches("->"));
        found.insert(name, Signature { parameters: rust_parameters(list), returns });
    }
    found
}

/// `pub const NAME: T = value;`
fn rust_constants(text: &str) -> BTreeMap<String, String> {
    let text = strip_rust_comments(text);
    let mut found = BTreeMap::new();
    for line in text.lines() {
        let line = line.trim();
        if let Some(rest) = line.strip_prefix("pub const ") {
            let name = rest[..rest.find(':').unwrap()].trim().to_string();
            let value = rest[rest.find('=').unwrap() + 1..].trim().trim_end_matches(';').trim();
            found.insert(name, value.to_string());
        }
    }
    found
}

struct Sources {
    library: String,
    header: String,
    stream_header: String,
}

fn sources() -> Sources {
    Sources {
        library: read(PathBuf::from(env!("CARGO_MANIFEST_DIR")).join("src").join("lib.rs")),
        header: read(library_path("include/vossfilters.h")),
        stream_header: read(library_path("include/vossfilters_stream.h")),
    }
}

#[test]
fn functions_match_the_headers() {
    let s = sources();
    let mut expected = header_functions(&s.header, "VOSSFILTERS_API", "VOSSFILTERS_CALL");
    let stream = header_functions(&s.stream_header, "VOSSFILTERS_STREAM_API", "VOSSFILTERS_STREAM_CALL");
    assert_eq!(expected.len(), 2, "{:?}", expected.keys());
    assert!(stream.len() >= 25, "{:?}", stream.keys());
    expected.extend(stream);
    let declared = rust_functions(&s.library);
    let missing: Vec<_> = expected.keys().filter(|k| !declared.contains_key(*k)).collect();
    let extra: Vec<_> = declared.keys().filter(|k| !expected.contains_key(*k)).collect();
    assert!(missing.is_empty() && extra.is_empty(), "missing {:?}, not in the headers {:?}", missing, extra);
    for (name, signature) in &expected {
        assert_eq!(&declared[name], signature, "{}", name);
    }
}

#[test]
fn pointer_types_match_the_headers() {
    let s = sources();
    let mut expected = header_pointer_types(&s.header, "VOSSFILTERS_CALL");
    expected.extend(header_pointer_types(&s.stream_header, "VOSSFILTERS_STREAM_CALL"));
    assert_eq!(expected.len(), 4, "{:?}", expected.keys());
    assert_eq!(rust_pointer_types(&s.library), expected);
}

#[test]
fn constants_match_the_headers() {
    let s = sources();
    let declared = rust_constants(&s.library);
    let mut expected = header_constants(&s.header);
    expected.extend(header_constants(&s.stream_header));
    // The library names are for hosts that load it by file; the build links it.
    expected.retain(|name, _| !name.ends_with("_LIBRARY_NAME"));
    assert!(expected.len() >= 17, "{:?}", expected);
    for (name, value) in &expected {
        assert_eq!(declared.get(name), Some(value), "{}", name);
    }
}

#[test]
fn call_record_matches_the_header() {
    let s = sources();
    let text = strip_c_comments(&s.stream_header);
    let start = text.find("typedef struct VossFiltersCall {").unwrap();
    let body = &text[start + 32..start + text[start..].find('}').unwrap()];
    let expected: Vec<(String, String)> =
        body.split(';').map(str::trim).filter(|f| !f.is_empty()).flat_map(c_parameters).collect();
    let library = strip_rust_comments(&s.library);
    let start = library.find("pub struct VossFiltersCall {").unwrap();
    let body = &library[start + 28..start + library[start..].find('}').unwrap()];
    let declared = rust_parameters(&body.replace("pub ", ""));
    assert_eq!(declared, expected);
    let pointer = std::mem::size_of::<usize>();
    assert_eq!(std::mem::size_of::<vossfilters_sys::VossFiltersCall>(), 2 * pointer + 24);
}

#[test]
fn groups_record_matches_the_header() {
    let s = sources();
    let text = strip_c_comments(&s.stream_header);
    let opening = "typedef struct VossFiltersGroups {";
    let start = text.find(opening).unwrap();
    let body = &text[start + opening.len()..start + text[start..].find('}').unwrap()];
    let expected: Vec<(String, String)> =
        body.split(';').map(str::trim).filter(|f| !f.is_empty()).flat_map(c_parameters).collect();
    let library = strip_rust_comments(&s.library);
    let opening = "pub struct VossFiltersGroups {";
    let start = library.find(opening).unwrap();
    let body = &library[start + opening.len()..start + library[start..].find('}').unwrap()];
    let declared = rust_parameters(&body.replace("pub ", ""));
    assert_eq!(declared, expected);
    assert_eq!(expected.len(), 15);
    let pointer = std::mem::size_of::<usize>();
    // rows, six 32-bit fields, three pointers and six strides.
    let size = std::mem::size_of::<vossfilters_sys::VossFiltersGroups>();
    assert_eq!(size, if pointer == 8 { 8 + 8 + 24 + 8 + 16 + 8 + 24 } else { 8 + 4 + 24 + 4 + 8 + 4 + 12 });
}

#[test]
fn build_compiles_the_cmake_sources() {
    fn cpp_files(text: &str) -> Vec<String> {
        let mut found: Vec<String> = text
            .split(|c: char| c.is_whitespace() || c == '"' || c == '(' || c == ')')
            .filter(|w| w.ends_with(".cpp") && (w.starts_with("filters/") || w.starts_with("interface/")))
            .map(str::to_string)
            .collect();
        found.sort();
        found.dedup();
        found
    }
    let build = read(PathBuf::from(env!("CARGO_MANIFEST_DIR")).join("build.rs"));
    let cmake = read(library_path("src/CMakeLists.txt"));
    let built = cpp_files(&build);
    assert_eq!(built.len(), 16, "{:?}", built);
    assert_eq!(built, cpp_files(&cmake));
}

#[test]
fn version_is_the_headers() {
    let header = header_constants(&sources().header);
    assert_eq!(format!("\"{}\"", env!("CARGO_PKG_VERSION")), header["VOSSFILTERS_VERSION_STRING"]);
    assert_eq!(vossfilters_sys::VOSSFILTERS_VERSION_STRING, env!("CARGO_PKG_VERSION"));
}

#!/usr/bin/python3
"""Checks of qfx export output with Debian's python3-jsonschema and python3-html5lib.

  export_check.py json SCHEMA DOCUMENT   validate; print one tab-separated line per file
  export_check.py html PAGE...           strict HTML5 parse; print each error

Exit 0 when valid, 1 when not, 77 when a module is missing.
"""
import json
import sys


def check_json(schema_path, document_path):
    try:
        import jsonschema
    except ImportError:
        print("python3-jsonschema is not installed")
        return 77
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    with open(document_path, "rb") as f:
        raw = f.read()
    document = json.loads(raw.decode("utf-8"))  # strict UTF-8
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    errors = list(validator_class(schema).iter_errors(document))
    for error in errors:
        print("schema: %s at %s" % (error.message, "/".join(map(str, error.absolute_path))))
    if errors:
        return 1
    out = sys.stdout.buffer
    for area in document["areas"]:
        for f in area["files"]:
            fields = [area["name"], f["name"], str(f["size"]), str(f["points"]),
                      str(f["downloads"]), str(f["file_date"]), str(f["uploaded"]),
                      str(f["expires"]), str(f["uploader_number"]), f["uploader_name"],
                      ",".join(f["flags"]), f["description"], "\x1f".join(f["long_description"])]
            out.write(("\t".join(fields) + "\n").encode("utf-8"))
    return 0


def check_html(pages):
    try:
        import html5lib
    except ImportError:
        print("python3-html5lib is not installed")
        return 77
    bad = 0
    for page in pages:
        # Strict: the first parse error raises.
        parser = html5lib.HTMLParser(strict=True)
        with open(page, "rb") as f:
            try:
                parser.parse(f.read())
            except html5lib.html5parser.ParseError as error:
                print("%s: %s %s" % (page, error, parser.errors))
                bad = 1
    return bad


def main(argv):
    if len(argv) >= 4 and argv[1] == "json":
        return check_json(argv[2], argv[3])
    if len(argv) >= 3 and argv[1] == "html":
        return check_html(argv[2:])
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))

# Validates JSON documents against a JSON Schema (draft 2020-12) with Debian's
# python3-jsonschema: check_json_schema.py SCHEMA DOCUMENT... prints one line per problem and
# exits 1 when there is one. The schema is checked against the draft's metaschema first.
import json
import sys

import jsonschema


def strict_constant(word):
    raise ValueError("not JSON: " + word)


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    problems = 0
    for path in sys.argv[2:]:
        with open(path, encoding="utf-8", errors="strict") as f:
            document = json.load(f, parse_constant=strict_constant)
        for error in validator.iter_errors(document):
            where = "/".join(str(p) for p in error.absolute_path)
            print(f"{path}: /{where}: {error.message}")
            problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

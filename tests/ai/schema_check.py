#!/usr/bin/env python3
"""Checks a JSON schema with the independent jsonschema package.

Reads one JSON object from standard input:
  {"schema": {...}, "instances": [ ... ]}
Writes one JSON object to standard output:
  {"metaschema": {"draft2020-12": [errors...], "draft7": [errors...]},
   "instances": [true/false, ...]}
Each instance is validated against the schema under Draft 2020-12.
"""
import json
import sys

import jsonschema
from jsonschema import Draft7Validator, Draft202012Validator


def metaschema_errors(validator_class, schema):
    validator = validator_class(validator_class.META_SCHEMA)
    return [error.message for error in validator.iter_errors(schema)]


def main():
    request = json.load(sys.stdin)
    schema = request["schema"]
    result = {
        "metaschema": {
            "draft2020-12": metaschema_errors(Draft202012Validator, schema),
            "draft7": metaschema_errors(Draft7Validator, schema),
        },
        "instances": [],
    }
    try:
        validator = Draft202012Validator(schema)
        result["instances"] = [validator.is_valid(item) for item in request.get("instances", [])]
    except jsonschema.exceptions.SchemaError as error:
        result["schemaError"] = error.message
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Validates every answer the JSON tests got (JSON Lines, one answer a line)
against the published schema of `vemto --json`, with jsonschema's Draft 2020-12
validator: the schema must be a valid schema, describe every answer, be fed
answers of every outcome, and refuse answers that break it.
  answer_schema_check.py SCHEMA ANSWERS"""
import copy
import json
import sys

try:
    from jsonschema import Draft202012Validator
except ImportError:
    # tools/setup.sh installs python3-jsonschema: its absence is a broken setup, not a skip.
    print("python3-jsonschema is missing: run tools/setup.sh", file=sys.stderr)
    sys.exit(1)


def is_vgm_loop(answer):
    return answer.get("units") == "samples" and "loop" in answer


def is_s98_loop(answer):
    return answer.get("units") == "ticks" and "loop" in answer


def is_candidates(answer):
    return bool(answer.get("candidates"))


def is_refused(answer):
    return answer.get("outcome") == "refused"


def is_no_loop(answer):
    return answer.get("outcome") == "no_loop"


def first(answers, test):
    """The first answer that passes `test`, or None."""
    return next((a for a in answers if test(a)), None)


def vgm_loop_in_ticks(answer):
    for point in ("start", "end", "body"):
        answer["loop"][point]["ticks"] = answer["loop"][point].pop("samples")


def s98_loop_in_samples(answer):
    answer["loop"]["start"]["samples"] = answer["loop"]["start"].pop("ticks")


def set_key(key, value):
    def change(answer):
        answer[key] = value
    return change


def drop_key(*path):
    def change(answer):
        for key in path[:-1]:
            answer = answer[key]
        del answer[path[-1]]
    return change


def set_reason_code(code):
    def change(answer):
        answer["reason"]["code"] = code
    return change


def add_candidate_key(answer):
    answer["candidates"][0]["ticks"] = 1


def main(schema_path, answers_path):
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    Draft202012Validator.check_schema(schema)
    validator = Draft202012Validator(schema)
    failures = []

    with open(answers_path, encoding="utf-8") as f:
        answers = [json.loads(line) for line in f if line.strip()]
    for number, answer in enumerate(answers, 1):
        for error in validator.iter_errors(answer):
            failures.append(f"answer {number} ({answer.get('file')}): {error.message} at {list(error.absolute_path)}")

    # The tests must still feed the check every kind of answer, or it proves nothing.
    outcomes = set(schema["properties"]["outcome"]["enum"])
    missing = outcomes - {a.get("outcome") for a in answers}
    if missing:
        failures.append(f"no answer of the outcomes {sorted(missing)}")
    for units in ("ticks", "samples"):
        if not first(answers, lambda a: a.get("units") == units and "loop" in a):
            failures.append(f"no loop in {units}")
    if not first(answers, lambda a: any("match_seconds" in c for c in a.get("candidates", []))):
        failures.append("no candidate rated with -v")

    # Answers the schema must refuse, each made from a real answer of the tests.
    wrong = [
        ("a VGM loop in ticks", is_vgm_loop, vgm_loop_in_ticks),
        ("an S98 loop in samples", is_s98_loop, s98_loop_in_samples),
        ("a VGM answer in ticks", is_vgm_loop, set_key("units", "ticks")),
        ("an unknown outcome", is_s98_loop, set_key("outcome", "looped")),
        ("no result", is_s98_loop, drop_key("result")),
        ("no outputs", is_refused, drop_key("outputs")),
        ("a loop written with no loop", is_s98_loop, drop_key("loop")),
        ("a loop without its end", is_vgm_loop, drop_key("loop", "end")),
        ("an unknown key", is_refused, set_key("loops", [])),
        ("a refusal without its reason", is_refused, drop_key("reason")),
        ("an unknown refusal", is_refused, set_reason_code("not_a_log")),
        ("a no-loop reason on a refusal", is_refused, set_reason_code("no_repetition")),
        ("a refusal's reason on no loop", is_no_loop, set_reason_code("not_s98")),
        ("candidates without their count", is_candidates, drop_key("count")),
        ("a candidate with ticks", is_candidates, add_candidate_key),
        ("candidates in the automatic mode", is_candidates, set_key("mode", "automatic")),
        ("a loop in the ordinary search", is_s98_loop, set_key("mode", "search")),
    ]
    for what, test, change in wrong:
        answer = first(answers, test)
        if answer is None:
            failures.append(f"no answer to make {what} from")
            continue
        answer = copy.deepcopy(answer)
        change(answer)
        if validator.is_valid(answer):
            failures.append(f"the schema takes {what}: {json.dumps(answer)}")

    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(answers)} answers checked against {schema_path}")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))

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


# The automatic mode's loops (with their body): the check's and the split's
# loops are spans of two points, whatever order the tests answered in.
def is_vgm_loop(answer):
    return answer.get("mode") == "automatic" and answer.get("units") == "samples" and "loop" in answer


def is_s98_loop(answer):
    return answer.get("mode") == "automatic" and answer.get("units") == "ticks" and "loop" in answer


def is_candidates(answer):
    return bool(answer.get("candidates"))


def is_refused(answer):
    return answer.get("outcome") == "refused"


def is_no_loop(answer):
    return answer.get("outcome") == "no_loop"


def is_check(outcome):
    return lambda answer: answer.get("mode") == "check" and answer.get("outcome") == outcome


def has_finding(kind):
    return lambda answer: any(f.get("kind") == kind for f in answer.get("findings", []))


def is_check_loop(answer):
    return answer.get("mode") == "check" and "loop" in answer and "right_loop" in answer


def is_split(outcome):
    return lambda answer: answer.get("mode") == "split" and answer.get("outcome") == outcome


def is_split_loop(units):
    return lambda answer: is_split("split")(answer) and answer.get("units") == units and any(
        "loop" in song for song in answer.get("songs", []))


def has_left_out(answer):
    return answer.get("mode") == "split" and bool(answer.get("left_out"))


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


def finding(kind):
    """The first finding of `kind` in an answer."""
    return lambda answer: next(f for f in answer["findings"] if f["kind"] == kind)


def change_finding(kind, change):
    def apply(answer):
        change(finding(kind)(answer))
    return apply


def set_in(key, value):
    def change(target):
        target[key] = value
    return change


def drop_in(key):
    def change(target):
        del target[key]
    return change


def seam_channel(change):
    return change_finding("seam_sounds_otherwise", lambda f: change(f["channels"][0]))


def add_loop_body(answer):
    answer["loop"]["body"] = {"seconds": 1.0, answer["units"]: 1}


def right_with_right_loop(answer):
    answer["outcome"] = "loop_right"
    answer["findings"] = []


def in_other_units(point, units):
    point["samples" if units == "ticks" else "ticks"] = point.pop(units)


def earliest_in_other_units(answer):
    in_other_units(finding("starts_late")(answer)["earliest"], answer["units"])


def song_point_in_other_units(answer):
    in_other_units(answer["songs"][0]["start"], answer["units"])


def change_song(change):
    def apply(answer):
        change(answer["songs"][0])
    return apply


def all_written(answer):
    for song in answer["songs"]:
        song["written"] = True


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
        if not first(answers, lambda a: a.get("mode") == "automatic" and a.get("units") == units and "loop" in a):
            failures.append(f"no loop of -a in {units}")
        if not first(answers, lambda a: is_check_loop(a) and a.get("units") == units):
            failures.append(f"no --check answer with a right loop in {units}")
    for outcome in ("loop_right", "loop_wrong", "no_loop_point"):
        if not first(answers, is_check(outcome)):
            failures.append(f"no --check answer of {outcome}")
    for kind in schema["$defs"]["finding"]["properties"]["kind"]["enum"]:
        if not first(answers, has_finding(kind)):
            failures.append(f"no finding of the kind {kind}")
    for outcome in ("split", "split_failed", "no_songs"):
        if not first(answers, is_split(outcome)):
            failures.append(f"no --split answer of {outcome}")
    for units in ("ticks", "samples"):
        if not first(answers, is_split_loop(units)):
            failures.append(f"no --split answer with a song's loop in {units}")
    if not first(answers, has_left_out):
        failures.append("no --split answer with a sound left out")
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
        ("a check answer without its findings", is_check("loop_right"), drop_key("findings")),
        ("a wrong loop without findings", is_check("loop_wrong"), set_key("findings", [])),
        ("a right loop with a right_loop", is_check_loop, right_with_right_loop),
        ("a check's loop with a body", is_check_loop, add_loop_body),
        ("a check's outcome in the automatic mode", is_check("loop_wrong"), set_key("mode", "automatic")),
        ("no loop point with a loop", is_check("no_loop_point"), set_key("loop", {})),
        ("a finding of an unknown kind", has_finding("starts_late"),
         change_finding("starts_late", set_in("kind", "late"))),
        ("a late start without its earliest point", has_finding("starts_late"),
         change_finding("starts_late", drop_in("earliest"))),
        ("an earliest point in the other units", has_finding("starts_late"), earliest_in_other_units),
        ("whole passes of one pass", has_finding("whole_passes"), change_finding("whole_passes", set_in("passes", 1))),
        ("a broken loop point without its problem", has_finding("loop_point_broken"),
         change_finding("loop_point_broken", drop_in("problem"))),
        ("a broken loop offset that is zero", has_finding("loop_point_broken"),
         change_finding("loop_point_broken", lambda f: f.update(field="loop_offset", problem="zero"))),
        ("a seam channel without what differs", has_finding("seam_sounds_otherwise"), seam_channel(drop_in("differs"))),
        ("a seam channel differing in an unknown way", has_finding("seam_sounds_otherwise"),
         seam_channel(set_in("differs", ["tempo"]))),
        ("a keyed sound without its pitch", has_finding("seam_sounds_otherwise"),
         seam_channel(lambda c: c.update(at_loop_start={"keyed": True}))),
        ("an unkeyed sound with a pitch", has_finding("seam_sounds_otherwise"),
         seam_channel(lambda c: c.update(at_loop_start={"keyed": False, "pitch": 3}))),
        ("a split without its songs", is_split("split"), drop_key("songs")),
        ("a split without what it left out", is_split("split"), drop_key("left_out")),
        ("a split of no song", is_split("split"), set_key("songs", [])),
        ("no songs with songs", is_split("split"), set_key("outcome", "no_songs")),
        ("a failed split with every song written", is_split("split_failed"), all_written),
        ("a split song without its file", is_split("split"), change_song(drop_in("file"))),
        ("a split song numbered 0", is_split("split"), change_song(set_in("number", 0))),
        ("a split song's start in the other units", is_split("split"), song_point_in_other_units),
        ("a split song's loop with a body", is_split_loop("ticks"),
         lambda a: next(s for s in a["songs"] if "loop" in s)["loop"].update(body={"seconds": 1.0, "ticks": 1})),
        ("a split answer with a loop of its own", is_split("split"), set_key("loop", {})),
        ("a split's outcome in the automatic mode", is_split("split"), set_key("mode", "automatic")),
        ("songs in the automatic mode", is_s98_loop, set_key("songs", [])),
        ("a refused split with songs", lambda a: a.get("mode") == "split" and is_refused(a),
         set_key("songs", [{"number": 1, "file": "x.01.s98", "written": True,
                            "start": {"seconds": 0.0, "ticks": 0, "offset": 32},
                            "end": {"seconds": 0.0, "ticks": 0, "offset": 32}}])),
        ("a refused split without its songs", lambda a: a.get("mode") == "split" and is_refused(a), drop_key("songs")),
        ("a reason on a split", is_split("split"), set_key("reason", {"code": "cannot_open", "text": "x"})),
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

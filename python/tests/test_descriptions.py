"""The package is generated from the host simulator's descriptions: what
hostsim --describe --json says is what Python offers."""

import inspect
import json
import pydoc
import subprocess

import pandas as pd
import pytest

import indicators_suite as suite
from conftest import HOSTSIM


def described(*args):
    return json.loads(subprocess.run([str(HOSTSIM), *args, "--describe", "--json"], capture_output=True,
                                     text=True, check=True).stdout)["libraries"]


def test_the_packages_descriptions_are_the_host_simulators():
    assert suite.descriptions() == described()


def test_every_getter_has_a_meaning_and_only_int32_getters_are_flags():
    for desc in described():
        for g in desc["getters"]:
            assert g["meaning"].strip(), g["export"]
            assert not g["boolean"] or g["result"] == "int32", g["export"]
    flags = {g["export"] for d in described() for g in d["getters"] if g["boolean"]}
    assert {"Gavri_DeleteLast", "Zorvi_PosD", "Merta_HPeak", "Talvo_Lbuy"} <= flags
    assert not flags & {"Gavri_PeakCode", "Zorvi_ZorviP", "Zorvi_DivConfirmBar", "Merta_DivConfirmBar"}


@pytest.mark.parametrize("desc", described(), ids=lambda d: d["name"])
def test_every_library_has_its_class_and_function(desc):
    assert described(desc["name"]) == [desc]
    cls, fn = getattr(suite, desc["module"]), getattr(suite, desc["name"])
    params = [(p["name"], p["default"]) for p in desc["init"]["params"]]
    assert [(p.name, p.default) for p in inspect.signature(cls).parameters.values()][:len(params)] == params
    assert [(p.name, p.default) for p in list(inspect.signature(fn).parameters.values())[1:len(params) + 1]] == params
    inst = cls()
    for g in desc["getters"]:
        name = g["export"][len(desc["module"]) + 1:]
        if g["args"] == ["id"]:
            assert isinstance(getattr(inst, name), int if g["result"] == "int32" else float), name
        else:
            assert isinstance(getattr(inst, name)(1, 1.0), float), name


@pytest.mark.parametrize("desc", described(), ids=lambda d: d["name"])
def test_the_generated_help_gives_every_parameter_and_reading(desc):
    cls, fn = getattr(suite, desc["module"]), getattr(suite, desc["name"])
    readings = list(fn(open=[10.0], high=[11.0], low=[9.0], close=[10.0]).columns[1:])
    assert readings == list(cls.Readings._fields)
    prefix = len(desc["module"]) + 1
    for doc, flag in ((pydoc.render_doc(fn, renderer=pydoc.plaintext), "bool"),
                      (pydoc.render_doc(cls, renderer=pydoc.plaintext), "int32 0 or 1")):
        lines = doc.splitlines()
        for p in desc["init"]["params"]:
            line = next((t for t in lines if t.strip(" |").startswith(f"{p['name']} (")), "")
            assert f"default {p['defaultText']}" in line and line.endswith(f": {p['meaning']}"), p["name"]
            assert ("int32" if p["type"] == "int32" else "True or False" if p["type"] == "bool" else p["type"]) in line
        for name in readings:
            assert f"  {name.split('_')[0] if '_' in name and name != 'calc' else name}" in doc, name
        # Each getter's reading with its type and meaning, wrapped as the description gives it.
        for g in desc["getters"]:
            kind = flag if g["boolean"] else g["result"]
            start = f"{g['export'][prefix:]}{'_<multiplier>' if g['args'] != ['id'] else ''} ({kind}"
            line = next((t for t in lines if t.strip(" |").startswith(start)), "")
            assert line.endswith(f": {g['meaning']}."), (g["export"], line)
    hints = inspect.signature(fn).parameters
    assert all(hints[p["name"]].annotation in (int, bool, float) for p in desc["init"]["params"])
    assert inspect.signature(fn).return_annotation is pd.DataFrame

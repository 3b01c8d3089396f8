"""The package is generated from the host simulator's descriptions: what
hostsim --describe --json says is what Python offers."""

import inspect
import json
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
    for doc in (fn.__doc__, cls.__doc__):
        for p in desc["init"]["params"]:
            assert f"{p['name']} (" in doc and p["meaning"] in doc, p["name"]
        for name in readings:
            assert f"  {name.split('_')[0] if '_' in name and name != 'calc' else name}" in doc, name
    hints = inspect.signature(fn).parameters
    assert all(hints[p["name"]].annotation in (int, bool, float) for p in desc["init"]["params"])
    assert inspect.signature(fn).return_annotation is pd.DataFrame

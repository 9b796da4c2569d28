"""Every public callable has a signature that inspect (and so help(), IDEs and Dask) can
read, the forms its docstring shows agree with it, and the stubs of the compiled part
(vqr/_vqr.pyi) name the same parameters as the module itself."""
import ast
import inspect
import os
import re

import pytest

import vqr
from conftest import SOURCE

STUBS = SOURCE / "python" / "vqr" / "_vqr.pyi"


def public_callables():
    """Each function of vqr.__all__ and each public method of its classes, by name. The
    classes themselves are not called: vqr.open makes DataFile and Channel objects, and
    vqr.Error is OSError's."""
    found = []
    for name in vqr.__all__:
        value = getattr(vqr, name)
        if inspect.isclass(value):
            found += [(f"{name}.{member}", attribute) for member, attribute in vars(value).items()
                      if not member.startswith("_") and callable(attribute)]
        else:
            found.append((name, value))
    return found


CALLABLES = public_callables()


def test_the_public_callables_are_there():
    names = [name for name, _ in CALLABLES]
    for expected in ("open", "write", "to_one_second", "DataFile.read", "DataFile.times",
                     "DataFile.to_pandas", "DataFile.channel", "DataFile.close"):
        assert expected in names


@pytest.mark.parametrize("name,function", CALLABLES, ids=[name for name, _ in CALLABLES])
def test_inspect_reads_the_signature(name, function):
    signature = inspect.signature(function)
    if "." in name:  # a method of a class: self comes first
        assert list(signature.parameters)[0] == "self", signature


def documented_forms(name, doc):
    """The calls a docstring opens with ("read(channel, start=0)" and the like, one per
    line, a form may run over several lines), parsed as Python calls."""
    short = name.rsplit(".", 1)[-1]
    forms = []
    text = inspect.cleandoc(doc or "")
    while text.startswith(short + "("):
        depth, end = 0, None
        for i, c in enumerate(text):
            depth += c == "("
            depth -= c == ")"
            if depth == 0 and c == ")":
                end = i + 1
                break
        forms.append(text[:end])
        text = re.sub(r"^\s*(->[^\n]*)?\n?\s*", "", text[end:])
    return forms


ANY = object()  # a documented default that is a placeholder: channel(number=number)


def literal(node):
    try:
        return ast.literal_eval(node)
    except ValueError:
        return ANY


def parameters_of(form):
    """The names and defaults of a documented form: its keyword arguments, and the
    arguments that come after * (given by name)."""
    definition = ast.parse("def " + form.replace("...", "") + ": pass").body[0]
    arguments = definition.args
    named = {}
    positional = arguments.posonlyargs + arguments.args
    for argument, default in zip(positional[len(positional) - len(arguments.defaults):],
                                 arguments.defaults):
        named[argument.arg] = literal(default)
    for argument, default in zip(arguments.kwonlyargs, arguments.kw_defaults):
        named[argument.arg] = ANY if default is None else literal(default)
    return named


@pytest.mark.parametrize("name,function", CALLABLES, ids=[name for name, _ in CALLABLES])
def test_the_docstring_agrees_with_the_signature(name, function):
    # A builtin's first form is its signature itself (pybind11 keeps it out of __doc__);
    # every default that a form in the docstring states is the signature's default.
    signature = inspect.signature(function)
    for form in documented_forms(name, function.__doc__):
        for parameter, default in parameters_of(form).items():
            assert parameter in signature.parameters, (form, str(signature))
            actual = signature.parameters[parameter].default
            assert default is ANY or actual == default, \
                f"{form}: {parameter}={actual!r} in {signature}"


def test_write_documents_its_none_defaults():
    forms = documented_forms("write", vqr.write.__doc__)
    assert forms and parameters_of(forms[0])["code"] is None


def stub_signatures():
    """Each function and method of the stubs, by name, with its parameter names."""
    tree = ast.parse(STUBS.read_text(encoding="utf-8"))
    found = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            found[node.name] = node
        elif isinstance(node, ast.ClassDef):
            for member in node.body:
                if isinstance(member, ast.FunctionDef):
                    found[f"{node.name}.{member.name}"] = member
    return found


def names_of(arguments):
    return ([a.arg for a in arguments.posonlyargs + arguments.args],
            [a.arg for a in arguments.kwonlyargs])


def test_the_stubs_name_the_compiled_parameters():
    stubs = stub_signatures()
    compiled = vqr._vqr
    checked = []
    for name in ("open", "to_one_second", "DataFile.read", "DataFile.times",
                 "DataFile.to_pandas", "DataFile.channel", "DataFile.close"):
        owner, _, member = name.rpartition(".")
        function = getattr(getattr(compiled, owner) if owner else compiled, member)
        parameters = inspect.signature(function).parameters.values()
        positional = [p.name for p in parameters if p.kind in (p.POSITIONAL_ONLY,
                                                               p.POSITIONAL_OR_KEYWORD)]
        keyword = [p.name for p in parameters if p.kind == p.KEYWORD_ONLY]
        assert names_of(stubs[name].args) == (positional, keyword), name
        checked.append(name)
    # What the compiled module offers and the stubs describe: the same public names.
    described = {n for n in stubs if "." not in n} | {
        node.name for node in ast.parse(STUBS.read_text(encoding="utf-8")).body
        if isinstance(node, ast.ClassDef)}
    offered = {n for n in dir(compiled) if not n.startswith("_")} - {"MAGIC"}
    assert offered == described
    assert len(checked) == 7


def test_the_package_is_typed():
    here = os.path.dirname(vqr.__file__)
    assert os.path.isfile(os.path.join(here, "py.typed"))
    assert os.path.isfile(os.path.join(here, "_vqr.pyi"))


def test_the_engine_takes_the_magic_from_the_library():
    pytest.importorskip("xarray")
    from vqr import xarray_engine
    assert xarray_engine._MAGIC is vqr._vqr.MAGIC
    assert vqr._vqr.MAGIC == (SOURCE / "examples" / "rec.vqr").read_bytes()[:8]

"""Per-size kernel descriptions, one subpackage per family (sizes/block/, sizes/column/, ...).

Each module of a family's subpackage defines functions `size_<N>(k)` that build one step
of size N on the family's Kernel k (whose `bits` and `L` tell the build), and a table
EXPECTED mapping N to the operation counts that the family checks (its form is the
family's: see kernels/gen/families/).
"""
import importlib
import os
import pkgutil

# family -> {n: description}, {n: expected counts}, {n: source path}
DESCRIPTIONS = {}
EXPECTED = {}
SOURCES = {}


def families():
    return sorted(info.name for info in pkgutil.iter_modules(__path__) if info.ispkg)


def modules(family):
    path = os.path.join(os.path.dirname(__file__), family)
    return sorted(info.name for info in pkgutil.iter_modules([path]))


def resolve(name):
    """'family/module' (or 'family.module'), or a module name that only one family has."""
    name = name.replace('.', '/')
    if '/' in name:
        fam, mod = name.split('/', 1)
        if fam in families() and mod in modules(fam):
            return fam, mod
    else:
        found = [(fam, name) for fam in families() if name in modules(fam)]
        if len(found) == 1:
            return found[0]
    raise SystemExit('no description module %r (known: %s)' % (
        name, ', '.join('%s/%s' % (f, m) for f in families() for m in modules(f))))


def load(names=None):
    """Register the descriptions of the given modules (all modules by default)."""
    if names:
        chosen = [resolve(n) for n in names]
    else:
        chosen = [(fam, mod) for fam in families() for mod in modules(fam)]
    for fam, name in chosen:
        mod = importlib.import_module('%s.%s.%s' % (__name__, fam, name))
        for attr in dir(mod):
            if attr.startswith('size_'):
                n = int(attr[5:])
                assert n not in DESCRIPTIONS.get(fam, {}), '%s size %d described twice' % (fam, n)
                DESCRIPTIONS.setdefault(fam, {})[n] = getattr(mod, attr)
                SOURCES.setdefault(fam, {})[n] = 'kernels/gen/sizes/%s/%s.py' % (fam, name)
        EXPECTED.setdefault(fam, {}).update(getattr(mod, 'EXPECTED', {}))

"""Per-size descriptions of the block kernels.

Each module defines functions `size_<N>(k)` that build one transform of size N on the
Kernel k (whose `bits` and `L` tell the build), and a table EXPECTED_MULTADDS mapping N to
{bits: complex multiply-adds of one transform of a plain kernel} for the sizes it holds.
"""
import importlib
import pkgutil

DESCRIPTIONS = {}
EXPECTED_MULTADDS = {}
SOURCES = {}


def load(modules=None):
    """Register the descriptions of the given modules (all modules by default)."""
    names = modules or [info.name for info in pkgutil.iter_modules(__path__)]
    for name in names:
        mod = importlib.import_module(__name__ + '.' + name)
        for attr in dir(mod):
            if attr.startswith('size_'):
                n = int(attr[5:])
                assert n not in DESCRIPTIONS, 'size %d described twice' % n
                DESCRIPTIONS[n] = getattr(mod, attr)
                SOURCES[n] = 'kernels/gen/sizes/%s.py' % name
        EXPECTED_MULTADDS.update(getattr(mod, 'EXPECTED_MULTADDS', {}))

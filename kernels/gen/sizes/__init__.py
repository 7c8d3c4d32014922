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

for _info in pkgutil.iter_modules(__path__):
    _mod = importlib.import_module(__name__ + '.' + _info.name)
    for _name in dir(_mod):
        if _name.startswith('size_'):
            _n = int(_name[5:])
            assert _n not in DESCRIPTIONS, 'size %d described twice' % _n
            DESCRIPTIONS[_n] = getattr(_mod, _name)
            SOURCES[_n] = 'kernels/gen/sizes/%s.py' % _info.name
    EXPECTED_MULTADDS.update(getattr(_mod, 'EXPECTED_MULTADDS', {}))

"""The kernel families, in the order in which their sources are generated (the shared
constant tables number their entries in this order)."""
from families.block import BlockFamily
from families.column import ColumnFamily
from families.row import RowFamily

FAMILIES = [BlockFamily(), ColumnFamily(), RowFamily()]

"""Descriptions of the column kernels."""

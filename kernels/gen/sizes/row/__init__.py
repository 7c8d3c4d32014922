"""Descriptions of the row-pass kernels."""

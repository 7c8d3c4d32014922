"""Descriptions of the block kernels."""

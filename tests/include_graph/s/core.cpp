// The portable side of a folder that also holds a system seam.

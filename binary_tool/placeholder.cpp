// The binary tool.

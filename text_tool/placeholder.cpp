// The text tool.

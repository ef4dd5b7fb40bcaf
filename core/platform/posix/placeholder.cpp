// The host layer.

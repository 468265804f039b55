# Filled in with the bundle generator and lookup.

// Save keys and level numbering live here.

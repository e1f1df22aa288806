// Benchmarks of the vault cipher.

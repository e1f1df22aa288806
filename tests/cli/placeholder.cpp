// Tests of karvola-cli.

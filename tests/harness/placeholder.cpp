// The e2e harness (fake platform, process runner) lives in this folder.

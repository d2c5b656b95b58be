#pragma once
// Tests' databases without disk syncs. A sync makes a file safe from a power
// cut, which no test can see, and costs milliseconds on a real disk: a
// suite that stores users and messages a thousand times would spend its
// time waiting for the disk. installNoSyncDatabase() makes SQLite's default
// file system one whose syncs do nothing; everything else is the real one.
// The test binaries' main() installs it before any test runs.
void installNoSyncDatabase();

// What the engine keeps on the machine for itself while it runs: the lock file that stops a second
// copy of a game, and the private temporary folder for extracted resources.
#pragma once
#include <string>

// The single-instance guard: an exclusive lock on `velmora.lock` in the save folder, held until
// released or the process ends. Returns the lock, -1 when another copy holds it, or -2 when the
// folder cannot hold a lock file (a read-only folder: there is nothing to guard with, so run anyway).
// The lock file is opened beneath the save folder and never through a link: a link, folder or FIFO
// planted at its name is refused with a line on standard error, and the engine runs without a lock.
int acquireInstanceLock(const std::string& saveDir);
// Lets another copy start; does nothing for a lock that was not acquired.
void releaseInstanceLock(int lock);

// A fresh private folder under $TMPDIR (else /tmp); empty when none can be made.
std::string makeTempDir();
// Deletes a folder and everything in it, without following symbolic links.
void removeTree(const std::string& dir);

// What the engine keeps on the machine for itself while it runs: the lock file that stops a second
// copy of a game, the private temporary folder for extracted resources, and where the installed engine
// keeps its data.
#pragma once
#include <string>

// The single-instance guard: an exclusive lock on `velmora.lock` in the save folder, held until
// released or the process ends. Returns the lock, -1 when another copy holds it, or -2 when the
// folder cannot hold a lock file (a read-only folder: there is nothing to guard with, so run anyway).
// The lock file is opened beneath the save folder and never through a link: a link, folder or FIFO
// planted at its name is refused with a line on standard error, and the engine runs without a lock.
int acquireInstanceLock(const std::string& saveDir);
// Lets another copy start and removes the lock file, so a game folder keeps no trace of the run; does
// nothing for a lock that was not acquired.
void releaseInstanceLock(int lock, const std::string& saveDir);

// A fresh private folder under $TMPDIR (else /tmp); empty when none can be made.
std::string makeTempDir();
// Deletes a folder and everything in it, without following symbolic links.
void removeTree(const std::string& dir);

// The folder an installed engine keeps its data in (the bundled demo): fromBinary is its path relative
// to the folder of the running program ("../share/velmora"). Empty when there is no such folder, as
// for a program run from its build folder.
std::string installedDataFolder(const std::string& fromBinary);

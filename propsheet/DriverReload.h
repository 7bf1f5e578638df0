#pragma once
// Tells every running instance of the bus driver to read its settings again.
// No master device (no bus driver loaded) or no full instance table: nothing
// is sent. The answers are not waited for: an instance that is busy keeps
// its settings until it next starts.
void SendReloadRequests();

#pragma once

// The plug-in's one ordered set-up, run once at load: the host object type
// "CSample" first, then the script class, the editor list and the "LockAll"
// setting, each with its exit handler where it holds something. The exit
// handlers run in reverse order at unload.
void SetUpSamplerPlugin();

// What registering "CSample" answered (kept, not used further).
int CSampleTypeRegistration();

#pragma once

// The "LockAll" setting of section "Sampler": when true every program that an
// editor reads, finds or creates is locked in memory. Read once at load.
bool LockAllSetting();
void SetLockAllSetting(bool lockAll);
// Reads the setting from the host's default profile (default 0).
bool ReadLockAllSetting();

#pragma once

// Copies the file source over target without ever losing target: the copy
// goes to a temporary file beside it (wxCopyFile), which is renamed over the
// target once complete; on failure the temporary file goes and target stays
// as it was. wxWidgets' error log stays quiet. Answers whether the copy is in
// place.
bool CopyFileInPlace(const char* source, const char* target);

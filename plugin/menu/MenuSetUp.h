#pragma once
// What the menus register with the data model at the plug-in's set-up (and
// the tests' set-up): where a slot parameter finds the layout word of the
// menu item that watches it, and the hook through which a deleted module
// leaves the menu objects that scripts attached to it.
void SetUpMenuModelAccess();

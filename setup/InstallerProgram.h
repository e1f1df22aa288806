#pragma once

// What Karvola Setup and Uninstall Karvola do once their application object exists: message
// boxes carry the product's name as their title (no display name is set, so window titles stay
// exactly as the dialogs give them), settings come from the shared store, and what the platform
// layer has to say shows in a message box.
void PrepareInstallerProgram();

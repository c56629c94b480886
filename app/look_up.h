// Looking a name up in the built-in catalogue from the window: Ctrl+L and
// the target field's context menu open the "Look Up Position" dialog, which
// fills the six position fields. The window's design stays as it is.
#pragma once

class TForm1;

// Called once from the window's constructor. Builds nothing of the
// catalogue: the dialog's names are made when it first opens.
void InstallLookUp(TForm1* form);

// What Ctrl+L does: opens the dialog (window-modal) over Form1.
void OpenLookUpDialog();

// Whether the dialog's completer names have been built yet.
bool LookUpNamesBuilt();

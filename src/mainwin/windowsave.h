#pragma once
// Saving the document of a child window: DocSave, DocSaveAs and ArrSaveOnClose of
// files/filesave.h run on the window's document and file state, and the window takes the
// result back: its document (Tag) and file state always; after a Save As that gave the
// document a new path also its caption (WinCaptionMake), the path of its open-document row
// (so the already-open checks and the reopening at the next start follow the file), and
// the main menus are refreshed; a style window opened by Show Styles and its arrangement
// window no longer share a block once either has another path; after a save that left the window another style block (an
// arrangement window's that took styles saved into its companion meanwhile, a style window's
// as its file now holds it) the window shows it (ChildWindow::StyBlockTaken). Every other
// window showing the style file the save wrote follows the file (files/filesave.h
// StyFileFollow, ChildWindow::StyBlockShow). Each returns the save's result: 0 saved, 1 not
// saved.
//
// The File menu calls them on the active child; a document window's close question calls
// them on itself (an arrangement file window: ArrSaveOnClose, or DocSaveAs for an imported
// document; the other document windows: DocSave, or DocSaveAs for a new one) and stays open
// unless the result is 0.
namespace v40 {

class ChildWindow;

int DocSave(ChildWindow& window);
int DocSaveAs(ChildWindow& window);
int ArrSaveOnClose(ChildWindow& window);

} // namespace v40

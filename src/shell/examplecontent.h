#pragma once

class CGenDatabase;
class CMainListView;
class CProjectTree;

/// Fills a new data file with the example content: the user "You", the top
/// project "Tutorial", selected in tree, and the tutorial tasks in it,
/// numbered 1 to 7, which the list pane's todo list then shows. False when a
/// step could not be written; what was written before it stays.
bool createExampleContent(CGenDatabase &db, CProjectTree &tree, CMainListView &listPane);

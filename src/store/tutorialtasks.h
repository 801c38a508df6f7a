#pragma once

class CGenDatabase;

/// How many tutorial tasks the example data file holds.
constexpr int tutorialTaskCount = 7;

/// Saves tutorial task n (1 to tutorialTaskCount) as a new task of the
/// example user "You" in the given project, without a due date. Saved in the
/// order 1 to 7 into a new top project, they are numbered 1 to 7. False when
/// n is out of range or the task could not be saved.
bool saveTutorialTask(CGenDatabase &db, int n, int projectId, int topProjectId);

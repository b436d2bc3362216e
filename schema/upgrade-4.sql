-- Version 4: the chemistry status window's column lists, empty, unless a database has them already.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('CheckListBox_Chem', 'CheckListBox_Chem', 'Chem Status', 1, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('CheckListBox_Labs', 'CheckListBox_Labs', 'Chem Status', 2, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('CheckListBox_Customer', 'CheckListBox_Customer', 'Chem Status', 3, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;

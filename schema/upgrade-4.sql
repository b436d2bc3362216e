-- Version 4, routes: one notes row per route name (duplicates were merged before, per engine);
-- the route names and the route sheet's sampling-procedure number, unless a database has them already.
CREATE UNIQUE INDEX IF NOT EXISTS routen_name ON routen (Route_name);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Routes', 'Routes', 'Labs', 8, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('RouteSheetSOP', 'Route Sheet SOP', 'Reports', 13, 'String', '', FALSE)
  ON CONFLICT DO NOTHING;
-- Version 4: the warning board's pending rows by test and deadline.
CREATE INDEX IF NOT EXISTS labschem_pending ON LabsChem (Test_code, DTTM1) WHERE DTTM2 IS NULL;
-- Version 4: the required tests' lists (tests of a water system, of a well, the sampling cycles), empty, unless a database has them already.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('ReqTestWell', 'Req Test Well', 'Tests', 1, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('ReqTestWaterSystem', 'Req Test Water System', 'Tests', 2, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Cycle', 'Cycle', 'Tests', 3, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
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
-- Version 4: the PDF definition window's function tags, empty, unless a database has them already.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('FunctionList', 'FunctionList', 'PDF', 1, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;

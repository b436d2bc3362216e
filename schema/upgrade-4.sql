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

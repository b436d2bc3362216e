-- Version 3: the e-mail settings of the reports, empty, unless a database has
-- them already.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('EmailSubject', 'Email Subject', 'Email', 1, 'String', '', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('EmailBody', 'Email Body', 'Email', 2, 'String', '', FALSE)
  ON CONFLICT DO NOTHING;

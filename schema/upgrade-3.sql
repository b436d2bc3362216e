-- Version 3: a lab numbered 0 is not invoiced, so the index of the labs still
-- to invoice takes it too.
DROP INDEX IF EXISTS labs_unbilled;
CREATE INDEX labs_unbilled ON Labs (Customer_code, COALESCE(Po, ''), LabNo) WHERE (Invoice_no IS NULL OR Invoice_no <= 0) AND Balance > 0;

-- Version 3: the e-mail settings of the reports, empty, unless a database has
-- them already.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('EmailSubject', 'Email Subject', 'Email', 1, 'String', '', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('EmailBody', 'Email Body', 'Email', 2, 'String', '', FALSE)
  ON CONFLICT DO NOTHING;

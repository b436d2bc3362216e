-- Initial contents of a new Velmora database: what the program needs to start.

-- The system-control record. ControlNo is the payment batch counter.
INSERT INTO sysctrl (InvoiceNo, ControlNo) VALUES (0, 0);

-- The owner record. OwnerZRowUpdateCnt (the SMTP authentication type) stays
-- empty until it is chosen in the settings window.
INSERT INTO Owner (OwnerID, OwnerBCCeMail, OwnerZDeleteFlag) VALUES (1, FALSE, FALSE);

-- Counters taken without a start value must exist. LabDate keeps the prefix of
-- the last lab number made (0: none yet), LabNo is reset to 1 with each prefix.
INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber, KeyZDeleteFlag) VALUES (1, 'LabDate', 0, FALSE);
INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber, KeyZDeleteFlag) VALUES (2, 'LabNo', 1, FALSE);
INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber, KeyZDeleteFlag) VALUES (3, 'InvoiceNo', 1, FALSE);
INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber, KeyZDeleteFlag) VALUES (4, 'PrintCtrlID', 1, FALSE);
INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber, KeyZDeleteFlag) VALUES (5, 'DGKey', 1, FALSE);

-- Settings the lab window cannot open without (they have no default).
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('LabPrefixPattern', 'Lab Prefix Pattern', 'Labs', 1, 'String', 'yyyymmdd', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('LabNumberLength', 'Lab Number Length', 'Labs', 2, 'Integer', '3', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('AutoLabNumber', 'Auto Lab Number', 'Labs', 3, 'Boolean', 'True', FALSE);

-- Lab reports: the pictures the laboratory supplies (file paths; empty: none)
-- and the standard lines of the microbiology test report's footer (a list,
-- read by its description).
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('ReportLogoFile', 'Report Logo File', 'Reports', 1, 'String', '', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('ReportSignatureFile', 'Report Signature File', 'Reports', 2, 'String', '', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplZDeleteFlag)
  VALUES ('Micro2 Footer', 'Micro2 Footer', 'Reports', 3, 'Memo', FALSE);

-- The lines at the foot of every statement page (a list, read by its description).
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplZDeleteFlag)
  VALUES ('Statement Footer', 'Statement Footer', 'Reports', 4, 'Memo', FALSE);

-- The subject and body of a report sent by e-mail: no text of their own, the
-- laboratory fills them in the settings window.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('EmailSubject', 'Email Subject', 'Email', 1, 'String', '', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('EmailBody', 'Email Body', 'Email', 2, 'String', '', FALSE);

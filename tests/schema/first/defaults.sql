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

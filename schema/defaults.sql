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

-- The lists the windows read, so that the settings window shows them from the
-- first day. The lab window's lists start empty.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('RequiredFieldsLab', 'Required Fields Lab', 'Labs', 4, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('RequiredFieldsLabBeforePrint', 'Required Fields Lab Before Print', 'Labs', 5, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('DefaultValuesNewLab', 'Default Values New Lab', 'Labs', 6, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('DefaultValuesNewLabCopy', 'Default Values New Lab Copy', 'Labs', 7, 'Memo', NULL, FALSE);

-- Pick lists: ComboBoxFields names the combo boxes ("DbComboBox" + name) whose
-- items are the list of that name; values the program knows where it knows some.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('ComboBoxFields', 'Combo Box Fields', 'Pick Lists', 1, 'Memo', 'TestType
Sample_Type
DataBank
Recvd_by
Entered_by
Tech
CC_OSHD
Type_Of_Sample
Test
Method
TC
Fecal
Ecoli
Report_nox
Billing_Type
CCRpt
Customer_Type
Invoice_nox
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('TestType', 'Analysis Type', 'Pick Lists', 2, 'Memo', 'C
M
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Sample_Type', 'Sample Type', 'Pick Lists', 3, 'Memo', 'D
S
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('DataBank', 'Data Bank', 'Pick Lists', 4, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Recvd_by', 'Recvd By', 'Pick Lists', 5, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Entered_by', 'Entered By', 'Pick Lists', 6, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Tech', 'Tech', 'Pick Lists', 7, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('CC_OSHD', 'CC OSHD', 'Pick Lists', 8, 'Memo', 'Yes
No
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Type_Of_Sample', 'Type Of Sample', 'Pick Lists', 9, 'Memo', 'Routine
Repeat
Special
Confirmation
Assessment
Triggered
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Test', 'Test', 'Pick Lists', 10, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Method', 'Method', 'Pick Lists', 11, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('TC', 'TC', 'Pick Lists', 12, 'Memo', 'PRESENT
ABSENT
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Fecal', 'Fecal', 'Pick Lists', 13, 'Memo', 'PRESENT
ABSENT
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Ecoli', 'Ecoli', 'Pick Lists', 14, 'Memo', 'PRESENT
ABSENT
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Report_nox', 'Report Nbr', 'Pick Lists', 15, 'Memo', '1
2
3
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Billing_Type', 'Billing Type', 'Pick Lists', 16, 'Memo', 'EOM
COM
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('CCRpt', 'CC Rpt', 'Pick Lists', 17, 'Memo', 'RS
BB
AB
RA
SR
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Customer_Type', 'Customer Type', 'Pick Lists', 18, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Invoice_nox', 'Invoice Nbr', 'Pick Lists', 19, 'Memo', NULL, FALSE);

-- The reports window offers the names before "=", in this order. Lists read by
-- their description (the footers) keep that description.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Reportlist', 'Reportlist', 'Reports', 5, 'Memo', 'EOM Billable=
EOM Bills=
Microbiological Reports & Invoices=
Invoice On Demand=
Daily Log=
Invoice Summary=
OSHD - EDI Report=
AR - Invoices=
AR - Statements=
COM Billable=
Not Reported=
OSHD - EDI Chem=
AR - Write Off Report=
', FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('FooterChemRpt1', 'Footer Chem Rpt1', 'Reports', 6, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('FooterChemHD', 'Footer Chem HD', 'Reports', 7, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Micro1Footer1', 'Micro1 Full - Footer 1', 'Reports', 8, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Micro1Footer2', 'Micro1 Full - Footer 2', 'Reports', 9, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('FooterInvoice', 'Footer Invoice', 'Reports', 10, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('FooterInvoiceRoute', 'Footer Invoice Route', 'Reports', 11, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('MethodCode', 'Method Code', 'Reports', 12, 'Memo', NULL, FALSE);
-- Routes: the route names (a list read by name and by description), the sampling-procedure number of the route sheet.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Routes', 'Routes', 'Labs', 8, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlAsString, ApplZDeleteFlag)
  VALUES ('RouteSheetSOP', 'Route Sheet SOP', 'Reports', 13, 'String', '', FALSE);

-- The customer window's and the tests window's lists.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('DefaultValuesAddCustomer', 'Default Values Add Customer', 'Customers', 1, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('ReqTestWell', 'Req Test Well', 'Tests', 1, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('ReqTestWaterSystem', 'Req Test Water System', 'Tests', 2, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Cycle', 'Cycle', 'Tests', 3, 'Memo', NULL, FALSE);

-- The chemistry status window's chosen columns of LabsChem, Labs and Customer
-- (lists read by their description and written by their name).
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('CheckListBox_Chem', 'CheckListBox_Chem', 'Chem Status', 1, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('CheckListBox_Labs', 'CheckListBox_Labs', 'Chem Status', 2, 'Memo', NULL, FALSE);
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('CheckListBox_Customer', 'CheckListBox_Customer', 'Chem Status', 3, 'Memo', NULL, FALSE);

-- The PDF definition window's function tags, one a line.
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('FunctionList', 'FunctionList', 'PDF', 1, 'Memo', NULL, FALSE);

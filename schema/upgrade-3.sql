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

-- Version 3: the lists the windows read, as a new database has them. A list a
-- desk made already keeps its lines, but the report list and the pick lists'
-- names, made empty by a window that found them missing, get the lines a new
-- database starts with.

INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('RequiredFieldsLab', 'Required Fields Lab', 'Labs', 4, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('RequiredFieldsLabBeforePrint', 'Required Fields Lab Before Print', 'Labs', 5, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('DefaultValuesNewLab', 'Default Values New Lab', 'Labs', 6, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('DefaultValuesNewLabCopy', 'Default Values New Lab Copy', 'Labs', 7, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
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
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('TestType', 'Analysis Type', 'Pick Lists', 2, 'Memo', 'C
M
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Sample_Type', 'Sample Type', 'Pick Lists', 3, 'Memo', 'D
S
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('DataBank', 'Data Bank', 'Pick Lists', 4, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Recvd_by', 'Recvd By', 'Pick Lists', 5, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Entered_by', 'Entered By', 'Pick Lists', 6, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Tech', 'Tech', 'Pick Lists', 7, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('CC_OSHD', 'CC OSHD', 'Pick Lists', 8, 'Memo', 'Yes
No
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Type_Of_Sample', 'Type Of Sample', 'Pick Lists', 9, 'Memo', 'Routine
Repeat
Special
Confirmation
Assessment
Triggered
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Test', 'Test', 'Pick Lists', 10, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Method', 'Method', 'Pick Lists', 11, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('TC', 'TC', 'Pick Lists', 12, 'Memo', 'PRESENT
ABSENT
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Fecal', 'Fecal', 'Pick Lists', 13, 'Memo', 'PRESENT
ABSENT
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Ecoli', 'Ecoli', 'Pick Lists', 14, 'Memo', 'PRESENT
ABSENT
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Report_nox', 'Report Nbr', 'Pick Lists', 15, 'Memo', '1
2
3
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Billing_Type', 'Billing Type', 'Pick Lists', 16, 'Memo', 'EOM
COM
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('CCRpt', 'CC Rpt', 'Pick Lists', 17, 'Memo', 'RS
BB
AB
RA
SR
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Customer_Type', 'Customer Type', 'Pick Lists', 18, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Invoice_nox', 'Invoice Nbr', 'Pick Lists', 19, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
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
', FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('FooterChemRpt1', 'Footer Chem Rpt1', 'Reports', 6, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('FooterChemHD', 'Footer Chem HD', 'Reports', 7, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Micro1Footer1', 'Micro1 Full - Footer 1', 'Reports', 8, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('Micro1Footer2', 'Micro1 Full - Footer 2', 'Reports', 9, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('FooterInvoice', 'Footer Invoice', 'Reports', 10, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('FooterInvoiceRoute', 'Footer Invoice Route', 'Reports', 11, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('MethodCode', 'Method Code', 'Reports', 12, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('DefaultValuesAddCustomer', 'Default Values Add Customer', 'Customers', 1, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('ReqTestWell', 'Req Test Well', 'Tests', 1, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;
INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, ApplControlGroupSeq, ApplControlType, ApplControlMemo, ApplZDeleteFlag)
  VALUES ('ReqTestWaterSystem', 'Req Test Water System', 'Tests', 2, 'Memo', NULL, FALSE)
  ON CONFLICT DO NOTHING;

UPDATE Appl SET ApplControlMemo = 'EOM Billable=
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
'
  WHERE lower(ApplControlName) = 'reportlist' AND COALESCE(ApplControlMemo, '') = '';
UPDATE Appl SET ApplControlMemo = 'TestType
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
'
  WHERE lower(ApplControlName) = 'comboboxfields' AND COALESCE(ApplControlMemo, '') = '';

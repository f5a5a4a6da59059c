/* Template and control numbers shared by horalux.rc and the dialog
   procedures. Plain #defines: windres reads this file too. */
#ifndef HORALUX_DIALOG_IDS_H
#define HORALUX_DIALOG_IDS_H

#define IDD_ALARM 101
#define IDD_FORM 102
#define IDD_DESIGN 103

/* Alarm dialog */
#define IDC_AM 1001
#define IDC_PM 1002
#define IDC_ALARM_ON 1003
#define IDC_ALARM_OFF 1004
#define IDC_HOUR 1006
#define IDC_MINUTE 1007
#define IDC_SECOND 1008
#define IDC_CAPTION 1009

/* Window form dialog: one button per form, in the order of the form numbers */
#define IDC_FORM_STANDARD 1001
#define IDC_FORM_CIRCLE 1002
#define IDC_FORM_PENTAGON 1003
#define IDC_FORM_HEXAGON 1004
#define IDC_FORM_OCTAGON 1005
#define IDC_FORM_FIRST IDC_FORM_STANDARD
#define IDC_FORM_LAST IDC_FORM_OCTAGON

/* Design dialog: digits upper, lower, none; hands on, off */
#define IDC_DIGITAL_UPPER 1001
#define IDC_DIGITAL_LOWER 1002
#define IDC_DIGITAL_NONE 1003
#define IDC_ANALOG_ON 1004
#define IDC_ANALOG_OFF 1005
#define IDC_DIGITAL_FIRST IDC_DIGITAL_UPPER
#define IDC_DIGITAL_LAST IDC_DIGITAL_NONE
#define IDC_ANALOG_FIRST IDC_ANALOG_ON
#define IDC_ANALOG_LAST IDC_ANALOG_OFF

#endif

/*
 * Holds one nodelist text for tests that mixes ordinary entries with ones a reader has to cope
 * with; the trailing comments number its lines.
 */
#include "sample_nodelist.h"

// Among its cases are a node directly under a Region, a Nub keyword, IBN flags from bare IBN to a
// port alone and a bracketed IPv6 address, and one line ending in CR LF. It has comments between
// entries, and Boss lines each followed by Point entries. After the first Boss's points comes a
// plain node 99999, which a 16-bit node number cannot hold. Net 5021 has two entries numbered 2,
// one line has only three fields, and one 0x1A byte follows the last line with no line end.
const char kSampleNodelist[] =
    ";A FidoNet Nodelist for Friday, December 18, 2026 -- Day number 352 : 12345\n"  // 1
    ";S\n"                                                                            // 2
    "Zone,1,North_America,Somewhere,Zone_Coord,-Unpublished-,300,CM,INA:z1.example\n"  // 3
    "Region,10,California,CA,Reg_Coord,-Unpublished-,300,CM\n"                       // 4
    ",5,Regional_BBS,Los_Angeles,Some_Body,1-213-555-0100,9600,CM,V34\n"              // 5
    "Zone,2,Europe,Europe,Zone_Coord,-Unpublished-,300,CM,IBN:zone2.example\n"        // 6
    "Host,5020,Moscow_Net,Moscow,Net_Coord,7-495-555-0100,9600,CM,XA\n"               // 7
    "Hub,100,Hub_100,Moscow,Hub_Coord,7-495-555-0101,9600,CM,IBN:hub.example:24555\n"  // 8
    "Nub,7,Typo,Moscow,Some_Body,-Unpublished-,300\n"                                 // 9
    ",1,Listed_Link,Moscow,Link_Sysop,-Unpublished-,300,CM,IBN:localhost,U,ENC\n"     // 10
    "Pvt,2,Private_Node,Moscow,Pvt_Sysop,-Unpublished-,300,IBN,INA:127.0.0.1\r\n"     // 11
    "Hold,3,Held_Node,Moscow,Hold_Sysop,-Unpublished-,300,CM,IBN:24554\n"              // 12
    "Down,4,Down_Node,Moscow,Down_Sysop,-Unpublished-,300,CM,IBN:localhost\n"          // 13
    ",5,node5.example,Moscow,Name_Host,-Unpublished-,300,CM,IBN\n"                    // 14
    ",6,Far_Node,Moscow,Far_Sysop,-Unpublished-,300,CM,IBN:[2001:db8::6]:24554\n"     // 15
    ";A comment between nodes\n"                                                      // 16
    "Host,240,Some_Net,Somewhere,Net_Coord,49-555-0100,9600,CM\n"                     // 17
    ",2,Other_Link,Somewhere,Other_Sysop,-Unpublished-,300,CM,ITN,IBN,INA:localhost\n"  // 18
    ",3,Dialup_Only,Somewhere,Phone_Sysop,49-555-0103,33600,CM,V34,U,ABC,XYZ\n"       // 19
    "Boss,2:5020/1\n"                                                                 // 20
    "Point,1,Point_One,Moscow,Point_Sysop,-Unpublished-,300,IBN:localhost\n"          // 21
    "Point,2,Point_Two,Moscow,Point_Sysop,-Unpublished-,300\n"                        // 22
    ",99999,Too_Big,Moscow,Big_Sysop,-Unpublished-,300\n"                             // 23
    "Boss,2:240/2\n"                                                                  // 24
    "Point,7,Point_Seven,Somewhere,Point_Sysop,-Unpublished-,300,IBN\n"               // 25
    "Host,5021,Second_Net,Moscow,Net_Coord,-Unpublished-,300\n"                       // 26
    ",2,First_Of_Two,Moscow,Some_Sysop,-Unpublished-,300,IBN:localhost\n"             // 27
    "Down,2,Second_Of_Two,Moscow,Some_Sysop,-Unpublished-,300\n"                      // 28
    ",3,Short\n"                                                                       // 29
    ";End of list\n"                                                                   // 30
    "\x1A";

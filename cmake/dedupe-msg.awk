# Keeps the first text of each message number within a set: catalogue sources
# are merged line by line, and gencat refuses a number given twice.
/^\$set/ { delete seen }
/^[0-9]+[ \t]/ { if (seen[$1]++) next }
{ print }

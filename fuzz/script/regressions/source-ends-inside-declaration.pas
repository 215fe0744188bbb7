program P;
var A: array[1..
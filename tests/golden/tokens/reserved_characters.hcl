a = 'single' `back` x; y;
b = & | ^ ~ & | ^
c = '
